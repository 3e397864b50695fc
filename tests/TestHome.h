#pragma once
// The temporary folder and file helpers under the name some tests include.
#include "support/Files.h"
