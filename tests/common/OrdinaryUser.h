#pragma once

#include <QString>

// Permission checks need an ordinary user: root may read, enter and write whatever the mode
// bits say. A test row that changes modes starts with
//
//     if (OrdinaryUser::mustRerun()) {        // running as root
//         OrdinaryUser::rerunCurrentRow();    // the same row in a child process as "nobody"
//         return;
//     }
//
// and otherwise runs as it is. rerunCurrentRow() passes when the row passed in the child,
// fails with the child's output when it failed there, and skips when no child could be
// started under that user (e.g. the test executable cannot be read by it).
namespace OrdinaryUser {
bool mustRerun();
void rerunCurrentRow();
} // namespace OrdinaryUser

// Sets a file's or folder's mode bits for the life of the object and puts the old ones back
// after, so that the temporary folder can be removed.
class ModeChange
{
public:
    ModeChange(const QString &path, unsigned mode);
    ~ModeChange();
    ModeChange(const ModeChange &) = delete;
    ModeChange &operator=(const ModeChange &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    unsigned m_old = 0;
    bool m_ok = false;
};
