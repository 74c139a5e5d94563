/*
 * An explicit NoProxy on the manager takes precedence over an application-wide proxy.
 */
#include "support/LoopbackNetworkAccess.h"

#include <QNetworkProxy>

LoopbackNetworkAccess::LoopbackNetworkAccess() {
    m_manager.setProxy(QNetworkProxy::NoProxy);
}
