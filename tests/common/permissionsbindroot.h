#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QtGlobal>

// While it lives, a process running as root obeys file permissions as any user does: the
// capabilities that override them leave its effective set (they stay permitted, and come back).
class PermissionsBindRoot
{
public:
    PermissionsBindRoot()
    {
        if (::geteuid() != 0 || !read())
            return;
        m_saved = m_data[0];
        const quint32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        m_data[0].effective &= ~overrides;
        m_dropped = write();
    }
    ~PermissionsBindRoot()
    {
        if (!m_dropped)
            return;
        m_data[0] = m_saved;
        write();
    }
    PermissionsBindRoot(const PermissionsBindRoot &) = delete;
    PermissionsBindRoot &operator=(const PermissionsBindRoot &) = delete;

private:
    bool read() { return ::syscall(SYS_capget, &m_header, m_data) == 0; }
    bool write() { return ::syscall(SYS_capset, &m_header, m_data) == 0; }

    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    __user_cap_data_struct m_saved{};
    bool m_dropped = false;
};
