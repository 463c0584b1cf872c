// Stand-in for the platform's main header.
#pragma once
#include "standin/base_types.h"
#include "standin/hresults.h"
#include "standin/guid.h"
#include "standin/kernel_api.h"
#include "standin/registry_api.h"
#include "standin/unknown.h"
#include "standin/automation_types.h"
#include "standin/automation_api.h"
#include "standin/stream.h"
#include "standin/com_api.h"
