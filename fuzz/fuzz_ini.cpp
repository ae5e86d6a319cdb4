// The settings file reader, and a write and save on top of what it read: the
// value written must read back after the save.
#include "FuzzInput.h"

#include "platform/IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzInputFile(data, size, QStringLiteral("fuzz.ini"));
    IniFile ini(path);
    for (const char *section : {"Crewmint", "OPTIONS", "CSV", "HILL"})
        for (const char *key : {"Inbox", "COLLAPSETASKS", "showHeader", "JOBNUMBER", "MRU_PHASE"})
            ini.readString(QString::fromLatin1(section), QString::fromLatin1(key), QString());
    ini.writeString(QStringLiteral("OPTIONS"), QStringLiteral("MILEINDEX"), QStringLiteral("5"));
    ini.writeString(QStringLiteral("FuzzNew"), QStringLiteral("JOBNUMBER"), QStringLiteral("J-1"));
    if (!ini.save())
        std::abort();
    const IniFile again(path);
    if (again.readInteger(QStringLiteral("options"), QStringLiteral("mileindex"), -1) != 5 ||
        again.readString(QStringLiteral("FUZZNEW"), QStringLiteral("jobnumber"), QString()) != QStringLiteral("J-1"))
        std::abort();
    return 0;
}
