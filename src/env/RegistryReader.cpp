/*
 * Reads text values from a registry file picked by chooseRegistrySource, keeping the loaded file
 * in the reader between calls. Every public method calls source() first. source() reloads the file
 * when the chosen path, its modification time or its size differs from the last load. It then
 * records the choice, so winePrefix, sourceFile and sourceError describe the source the values
 * came from. readRegString looks a key up in the 32-bit view first, then under its own name.
 */
#include "env/RegistryReader.h"

#include "env/DebugLog.h"

#include <QFileInfo>

RegistryReader machineRegistry(TRegRoots::LOCAL_MACHINE);

const RegistryFile *RegistryReader::source()
{
    const RegistrySource choice = chooseRegistrySource();
    const QFileInfo info(choice.file);
    // An empty choice clears m_read, so the next file found is always loaded, even if its time and
    // size match the old one.
    if (choice.file.isEmpty())
        m_read = m_valid = false;
    else if (!m_read || choice.file != m_choice.file || info.lastModified() != m_modified || info.size() != m_size) {
        m_read = true;
        m_modified = info.lastModified();
        m_size = info.size();
        m_valid = m_file.load(choice.file);
        if (!m_valid)
            debugLog(m_file.errorString());
    }
    m_choice = choice;
    // A file that failed to load gives null, so every value falls back to its default.
    return m_valid ? &m_file : nullptr;
}

QStringList registryViews(const QString &key)
{
    const QString software = QStringLiteral("SOFTWARE\\");
    if (!key.startsWith(software, Qt::CaseInsensitive))
        return {key};
    // For example SOFTWARE\Foo gives SOFTWARE\Wow6432Node\Foo, then SOFTWARE\Foo. The prefix match
    // ignores case, and the rest of the key keeps its casing in both views.
    return {software + QStringLiteral("Wow6432Node\\") + key.mid(software.size()), key};
}

QString RegistryReader::readRegString(const QString &Key, const QString &Name, const QString &Default)
{
    // Readers rooted anywhere but LOCAL_MACHINE have no source and always return Default.
    const RegistryFile *file = RegistryRoot == TRegRoots::LOCAL_MACHINE ? source() : nullptr;
    if (!file)
        return Default;
    std::optional<RegistryFile::Value> value;
    // The first view that has the value wins, and later views are not looked up.
    for (const QString &view : registryViews(Key))
        if (!value)
            value = file->value(QStringLiteral("HKEY_LOCAL_MACHINE\\") + view, Name);
    if (!value)
        return Default;
    if (!value->isText)
        throw RegistryError(QStringLiteral("Invalid data type for '%1' in key %2 of %3").arg(Name, Key, m_choice.file));
    return value->text;
}

QString RegistryReader::winePrefix()
{
    source();
    return m_choice.winePrefix;
}

QString RegistryReader::sourceFile()
{
    source();
    return m_choice.file;
}

QString RegistryReader::sourceError() { return source() || m_choice.file.isEmpty() ? QString() : m_file.errorString(); }

QString loggedRegistryError(const RegistryError &error)
{
    debugLog(error.message());
    return error.message();
}
