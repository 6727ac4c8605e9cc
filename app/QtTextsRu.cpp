#include "QtTextsRu.h"

#include <cstring>

namespace {
struct Text
{
    const char *context;
    const char *source;
    const char *russian;
};

// The file type column of Qt's file dialog (QFileSystemModel asks its icon provider; on
// Windows it names a folder as Explorer does, "File Folder").
constexpr Text kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Папка"},
    {"QAbstractFileIconProvider", "File Folder", "Папка"},
    {"QAbstractFileIconProvider", "Drive", "Диск"},
    {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
};
} // namespace

QString QtTextsRu::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return {};
    for (const Text &t : kTexts) {
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
            return QString::fromUtf8(t.russian);
    }
    return {};
}
