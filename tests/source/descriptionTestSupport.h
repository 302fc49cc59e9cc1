// Moved to the test support library: include "braxenTestSupport/descriptionTestSupport.h".
#pragma once

#include "../support/include/braxenTestSupport/descriptionTestSupport.h"
