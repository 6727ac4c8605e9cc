#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Structural checks of metafile bytes before a metafile library sees them: every length and
// offset the library will follow must lie inside the bytes, and the picture the file asks
// for must be of a sane size. Throws AppError: "Metafile is not valid" when the bytes are no
// metafile of the type at all, a Russian message naming `fileName` when the file is damaged
// or asks for a picture larger than kMaxPictureSide on a side.

// Enhanced metafile: gives the bytes the header says the file holds (its nBytes).
QByteArray checkedEmf(const QByteArray &bytes, const QString &fileName);

// Windows metafile, with or without the placeable header: gives the bytes of the metafile
// itself (placeable header, standard header and records up to the end record).
QByteArray checkedWmf(const QByteArray &bytes, const QString &fileName);

// The size in pixels a metafile library computed: refused beyond kMaxPictureSide.
void checkMetafilePictureSize(QSize size, const QString &fileName);
