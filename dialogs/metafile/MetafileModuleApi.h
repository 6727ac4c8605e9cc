#pragma once

// The entry point of the metafile module, a shared module of its own that the program loads
// when it first reads an EMF or WMF picture, so that the program itself links none of the
// metafile libraries. Both sides are built from this header by the same build.

#include <QByteArray>
#include <QImage>
#include <QSize>

enum class MetafileKind { Emf = 1, Wmf = 2 };

struct MetafileConversion
{
    enum Status { Done, NotValid, LibraryNotStarted, TooLarge };
    Status status = NotValid;
    QImage image;      // Done
    QSize pictureSize; // TooLarge: the size the library computed
};

// Checked bytes (see MetafileCheck.h) to the picture they draw, at its own size.
using MetafileConvertFunction
    = void (*)(int kind, const QByteArray *bytes, int maxSide, MetafileConversion *result);

#define SHUTTER_METAFILE_ENTRY "shutterConvertMetafile"
// Raised whenever the layout of MetafileConversion or the function's arguments change.
#define SHUTTER_METAFILE_VERSION_ENTRY "shutterMetafileModuleVersion"
constexpr int kMetafileModuleVersion = 1;
