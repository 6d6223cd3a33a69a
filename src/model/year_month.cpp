#include "model/year_month.h"
