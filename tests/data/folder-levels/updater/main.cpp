#include "common/Base.h"
#include "devsim/Engine.h"
