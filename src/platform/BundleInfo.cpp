#include "platform/BundleInfo.h"

BundleInfo BundleInfo::main() {
    return BundleInfo{QStringLiteral(TIDEWRIGHT_VERSION), QStringLiteral(TIDEWRIGHT_BUILD)};
}
