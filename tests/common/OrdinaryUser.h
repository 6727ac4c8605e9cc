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
// after, so that the temporary folder can be removed. On Windows, which has no modes, a file
// without its owner's write bit gets the read-only attribute instead; what has no Windows
// counterpart (a folder's modes, a file its owner cannot read) or that does not hold the
// user running the test is not done and says why in unsupported(). VERIFY_MODE_CHANGE(change) skips the row for that reason, or checks ok().
class ModeChange
{
public:
    ModeChange(const QString &path, unsigned mode);
    ~ModeChange();
    ModeChange(const ModeChange &) = delete;
    ModeChange &operator=(const ModeChange &) = delete;
    bool ok() const { return m_ok; }
    QString unsupported() const { return m_unsupported; }

private:
    QString m_path;
    unsigned m_old = 0;
    bool m_ok = false;
    QString m_unsupported;
};

#define VERIFY_MODE_CHANGE(change) \
    do { \
        if (!(change).unsupported().isEmpty()) \
            QSKIP(qPrintable((change).unsupported())); \
        QVERIFY((change).ok()); \
    } while (false)
