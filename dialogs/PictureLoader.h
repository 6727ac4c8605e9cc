#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Loads a picture file, its type chosen by the file-name extension (compared without regard
// to case): JPEG ("jpg", "jpeg"), bitmap ("bmp"), icon ("ico"), enhanced metafile ("emf")
// and metafile ("wmf"). Only a regular file (after following links) is read, never
// blocking on its opening, and at most kMaxPictureFileBytes of it. Throws AppError:
//   "Unknown picture file extension (.%s)"   - any other extension;
//   "Cannot open file \"%s\". %s"            - the full path and the system's reason;
//   a Russian message naming the file        - not a regular file, or larger than the cap;
//   "Metafile is not valid"                  - an .emf/.wmf that is no metafile at all;
//   a Russian message naming the file        - a damaged metafile, or one that asks for a
//                                              picture larger than kMaxPictureSide;
//   the picture reader's own message          - the file does not hold a picture of its type.
QPixmap loadPicture(const QString &file);

// The same decoding over bytes already in memory: `extension` (without its dot, any case)
// picks the type, `fileName` names the file in the messages. Gives the picture as an image.
QImage decodePicture(const QByteArray &bytes, const QString &extension, const QString &fileName);

// The extensions loadPicture() knows, in the order the picture dialog lists them.
QStringList pictureExtensions();

// The largest picture file read (a logo of tens of megabytes at most).
constexpr qint64 kMaxPictureFileBytes = 32 * 1024 * 1024;
// The largest side, in pixels, of a metafile's picture.
constexpr int kMaxPictureSide = 4096;
