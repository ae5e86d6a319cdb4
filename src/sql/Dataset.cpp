/*
 * Keeps the dataset's listener list, brackets changes of its rows so listeners hear of them once,
 * and finds fields by name.
 */
#include "sql/Dataset.h"

namespace db {

Dataset::~Dataset()
{
    // The list is copied and cleared first, so a listener that calls removeListener from
    // datasetDestroyed does not alter the list being walked.
    const QList<DatasetListener *> listeners = m_listeners;
    m_listeners.clear();
    for (DatasetListener *listener : listeners)
        listener->datasetDestroyed();
}

void Dataset::addListener(DatasetListener *listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void Dataset::removeListener(DatasetListener *listener) { m_listeners.removeAll(listener); }

Dataset::RowsChange::RowsChange(Dataset &dataset) : m_dataset(dataset)
{
    // Only the outermost RowsChange notifies; nested ones only count. Listeners therefore see one
    // about-to-change and one changed per outer bracket.
    if (m_dataset.m_changeDepth++ == 0)
        for (DatasetListener *listener : m_dataset.m_listeners)
            listener->rowsAboutToChange();
}

Dataset::RowsChange::~RowsChange()
{
    if (--m_dataset.m_changeDepth == 0)
        for (DatasetListener *listener : m_dataset.m_listeners)
            listener->rowsChanged();
}

int Dataset::fieldIndex(const QString &name) const
{
    const FieldList &list = fields();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace db
