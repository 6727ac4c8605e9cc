#pragma once

#include <QTranslator>

// Russian for the few texts of Qt's own dialogs that Qt's Russian catalog of this Qt version
// leaves out (the file dialog's "Folder" type column among them). Installed after that catalog,
// so it answers only for the texts it holds and leaves every other text to the catalog.
class QtTextsRu : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context,
                      const char *sourceText,
                      const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
