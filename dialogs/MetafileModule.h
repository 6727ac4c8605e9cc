#pragma once

#include "metafile/MetafileModuleApi.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// EMF and WMF pictures are drawn by the metafile module, loaded on first use: the file beside
// the program, else the one the build made. Throws AppError:
//   a Russian message naming `fileName` - the library found no picture in the bytes, or
//                                         could not be started;
//   a Russian message naming `fileName` - the picture is larger than kMaxPictureSide;
//   a Russian message naming the module - no module could be loaded.
// `bytes` have passed checkedEmf() or checkedWmf().
QImage convertMetafile(MetafileKind kind, const QByteArray &bytes, const QString &fileName);

// The same with the module looked for in `moduleFiles`, in their order.
QImage convertMetafile(MetafileKind kind,
                       const QByteArray &bytes,
                       const QString &fileName,
                       const QStringList &moduleFiles);

// Where the module is looked for, in order.
QStringList metafileModuleFiles();

// Loads the module now, where the first metafile would load it; throws the AppError naming
// the module when none loads.
void loadMetafileModule();
