#include "platform/QtNetworkAccess.h"

#include <QNetworkRequest>

QtNetworkAccess::QtNetworkAccess() {
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_manager.setStrictTransportSecurityEnabled(true);
}
