/*
 * Keeps one process-wide registry of which editors belong to which dataset, so that text still
 * being typed can be committed through updateRecord().
 */
#include "DataSource.h"

#include "FieldEditor.h"

#include <QList>
#include <QMultiHash>

namespace {

QMultiHash<Dataset *, FieldEditor *> &editors()
{
    static QMultiHash<Dataset *, FieldEditor *> r;
    return r;
}

} // namespace

void DataSource::addEditor(Dataset *ds, FieldEditor *editor)
{
    // A multi-hash accepts equal pairs, so without the contains() test an editor added twice would
    // be visited twice.
    if (!ds || !editor || editors().contains(ds, editor))
        return;
    editors().insert(ds, editor);
}

void DataSource::removeEditor(Dataset *ds, FieldEditor *editor)
{
    editors().remove(ds, editor);
}

void DataSource::updateRecord(Dataset *ds)
{
    if (!ds)
        return;
    // A copy: a write may bind or unbind editors.
    const QList<FieldEditor *> list = editors().values(ds);
    for (FieldEditor *e : list) {
        if (e->hasPendingText())
            e->commit();
    }
}
