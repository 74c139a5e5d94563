#pragma once

struct MacHealthSignals {};
