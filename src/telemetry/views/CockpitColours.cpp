#include "telemetry/views/CockpitColours.h"

QColor CockpitColours::of(CockpitTone tone) const {
    switch (tone) {
    case CockpitTone::yellow:
        return yellow();
    case CockpitTone::red:
        return red();
    case CockpitTone::green:
        return green();
    case CockpitTone::cyan:
        return cyan();
    case CockpitTone::mint:
        return mint();
    case CockpitTone::orange:
        return orange();
    case CockpitTone::theme:
        break;
    }
    return m_accent;
}
