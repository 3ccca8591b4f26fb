// Every physics test program links this file, so ODE is set up even for a filtered run.
#include "support/OdeTestEnvironment.h"
