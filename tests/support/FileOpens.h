#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace vaduvizu::test {

// Counts how often each file of one folder is opened, by this process or any other, from the
// moment it is made: the kernel reports every open of a file in the folder.
class FileOpens {
public:
    explicit FileOpens(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(m_fd, 0) << "inotify_init1: errno " << errno;
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN), 0)
            << "inotify_add_watch: errno " << errno;
    }
    ~FileOpens() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // How often the file called name has been opened so far.
    int of(const QString& name) {
        collect();
        const auto found = m_opens.find(name);
        return found == m_opens.end() ? 0 : found->second;
    }

private:
    void collect() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size <= 0) {
                EXPECT_TRUE(size < 0 && errno == EAGAIN) << "inotify read: errno " << errno;
                return;
            }
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                EXPECT_FALSE(event->mask & IN_Q_OVERFLOW) << "opens were lost";
                if (event->len > 0) // events of the folder itself carry no name
                    ++m_opens[QFile::decodeName(event->name)];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd;
    std::map<QString, int> m_opens;
};

} // namespace vaduvizu::test
