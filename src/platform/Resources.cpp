#include "platform/Resources.h"

#include <QtGlobal>

void initTidewrightResources() {
    Q_INIT_RESOURCE(resources);
}
