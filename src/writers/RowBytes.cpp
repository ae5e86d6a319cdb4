/*
 * Grows to the largest of the need, double the capacity and 4096 bytes.
 */
#include "writers/RowBytes.h"

#include <algorithm>

void RowBytes::grow(qsizetype needed)
{
    m_space.resize(std::max({needed, 2 * m_capacity, qsizetype(4096)}));
    m_data = m_space.data();
    m_capacity = m_space.size();
}
