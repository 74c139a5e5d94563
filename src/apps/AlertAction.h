#pragma once

#include <QString>

#include <functional>

// One button of a confirmation alert: its title, its role and what it does.
struct AlertAction {
    enum class Role { cancel, destructive };

    QString title;
    Role role = Role::cancel;
    std::function<void()> perform;
};
