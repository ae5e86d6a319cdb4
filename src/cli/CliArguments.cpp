/*
 * Splits a command line's words into known options with their values, unknown option names,
 * positional words and at most one error. parseCliArguments walks the words from left to right and
 * passes each option word to takeOption. takeOption may take the next word as the option's value
 * and moves the shared index past it. The walk stops at the first error. After "--" every word is
 * positional, and a lone "-" is always positional.
 */
#include "cli/CliArguments.h"

#include <algorithm>

namespace {

// The result points into known and stays valid only as long as that vector is unchanged.
const OptionSpec *findOption(const QVector<OptionSpec> &known, const QString &name)
{
    const auto found =
        std::find_if(known.begin(), known.end(), [&](const OptionSpec &option) { return option.name == name; });
    return found == known.end() ? nullptr : &*found;
}

// Takes the option at arguments[i] (and its value), moving i past what it used.
void takeOption(const QStringList &arguments, int &i, const QVector<OptionSpec> &known, CliArguments &parsed)
{
    const QString &word = arguments.at(i);
    const bool longForm = word.startsWith(QLatin1String("--"));
    // Only the long form can carry "=value". For "--out=x", equals is 5 and the name is
    // word.mid(2, 3), which is "out".
    const int equals = longForm ? int(word.indexOf(QLatin1Char('='))) : -1;
    // "-h" is the only short word given a name. Any other single-dash word gets an empty name, so
    // it is found only if known holds an empty-named option, and otherwise lands in unknown.
    const QString name = word == QLatin1String("-h") ? QStringLiteral("help")
                         : longForm                  ? word.mid(2, equals < 0 ? -1 : equals - 2)
                                                     : QString();
    const OptionSpec *option = findOption(known, name);
    if (!option) {
        // An unknown option is recorded without its "=value" part, and the word after it is not
        // consumed, so that word becomes positional.
        parsed.unknown << (equals < 0 ? word : word.left(equals));
        return;
    }
    if (!option->takesValue) {
        if (equals >= 0)
            parsed.error = QStringLiteral("--%1 takes no value").arg(name);
        // operator[] inserts an empty list, so a flag shows as a key with no values. A flag given
        // "=value" sets error but is still marked as given.
        parsed.given[name];
        return;
    }
    QString value;
    // A separate value word is consumed by advancing i, so the caller's loop skips it.
    if (equals >= 0)
        value = word.mid(equals + 1);
    else if (i + 1 < arguments.size())
        value = arguments.at(++i);
    else {
        parsed.error = QStringLiteral("--%1 needs a value").arg(name);
        return;
    }
    // Refusing a value that begins with "--" catches a missing value, as in "--out --json". A
    // value with a single dash, such as "-5", is accepted.
    if (value.startsWith(QLatin1String("--"))) {
        parsed.error = QStringLiteral("--%1 needs a value, and \"%2\" is an option").arg(name, value);
        return;
    }
    // A repeated option appends its value, so "--phase 1 --phase 2" gives phase the two values 1
    // and 2.
    parsed.given[name] << value;
}

} // namespace

CliArguments parseCliArguments(const QStringList &arguments, const QVector<OptionSpec> &known)
{
    CliArguments parsed;
    bool optionsEnded = false;
    // The loop stops at the first error, so the words after it are neither parsed nor recorded.
    for (int i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString &word = arguments.at(i);
        if (!optionsEnded && word == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded && word.startsWith(QLatin1Char('-')) && word.size() > 1)
            takeOption(arguments, i, known, parsed);
        else
            parsed.positional << word;
    }
    return parsed;
}
