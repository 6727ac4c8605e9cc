#pragma once

// A control that edits a field of a dataset's current row and may hold typed text not yet
// written to it. The data source has every such editor of a dataset write its text before
// the row is stored or left.
class FieldEditor
{
public:
    virtual ~FieldEditor() = default;

    // Text typed but not yet written to the field.
    virtual bool hasPendingText() const = 0;
    // Writes the typed text to the field when the editor shows the current row; throws
    // AppError with the data layer's text.
    virtual void commit() = 0;

protected:
    FieldEditor() = default;
    FieldEditor(const FieldEditor &) = default;
    FieldEditor &operator=(const FieldEditor &) = default;
};
