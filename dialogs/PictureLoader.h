#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// Loads a picture file, its type chosen by the file-name extension (compared without regard
// to case): JPEG ("jpg", "jpeg"), bitmap ("bmp"), icon ("ico"), enhanced metafile ("emf")
// and metafile ("wmf"). Throws AppError:
//   "Unknown picture file extension (.%s)"   - any other extension;
//   "Cannot open file \"%s\". %s"            - the full path and the system's reason;
//   the picture reader's own message          - the file does not hold a picture of its type.
QPixmap loadPicture(const QString &file);

// The extensions loadPicture() knows, in the order the picture dialog lists them.
QStringList pictureExtensions();
