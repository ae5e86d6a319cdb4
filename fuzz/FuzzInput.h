#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzz input written to a file of the given name in this process's own
// scratch folder, for the readers that take a file; returns its path.
QString fuzzInputFile(const uint8_t *data, size_t size, const QString &name);

// The fuzz input as text, read as UTF-8.
QString fuzzInputText(const uint8_t *data, size_t size);
