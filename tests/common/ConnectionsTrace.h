#pragma once

#include <QStringList>

namespace KestrinLab {
namespace Testing {

// Records every statement of every SQLite connection opened in the process
// while it exists, for connections a test cannot reach (the main window's
// own). One at a time.
class ConnectionsTrace
{
public:
    ConnectionsTrace();
    ~ConnectionsTrace();
    ConnectionsTrace(const ConnectionsTrace &) = delete;
    ConnectionsTrace &operator=(const ConnectionsTrace &) = delete;

    QStringList statements() const;
    // The statements that contain the text.
    int count(const QString &text) const;
};

} // namespace Testing
} // namespace KestrinLab
