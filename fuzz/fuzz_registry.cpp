// The registry file reader: REGEDIT4, version 5.00 exports and Wine hives.
#include "FuzzInput.h"

#include "platform/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RegistryFile registry;
    // The lookups run only on a file that load accepted; a refused file ends the input with no
    // finding.
    if (registry.load(fuzzInputFile(data, size, QStringLiteral("fuzz.reg")))) {
        const QString key =
            QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM");
        registry.hasKey(key);
        // The empty name is asked for along with two ordinary names, so an empty value name is
        // exercised too.
        for (const char *name : {"DATAPATH", "LastUser", ""})
            registry.value(key, QString::fromLatin1(name));
    }
    return 0;
}
