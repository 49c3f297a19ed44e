// The railway-object model: every kind of railway object and measurement
// result, with the parameter patterns and the notations they use.
#pragma once

#include "model/geo_operations.h"
#include "model/prm_patterns.h"
#include "model/rail_objects_base.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_node.h"
#include "model/rail_objects_results.h"
#include "model/rail_objects_results_kinds.h"
#include "model/rail_objects_saut.h"
#include "model/rail_objects_station.h"
#include "model/rail_objects_streams.h"
#include "model/rail_objects_tc.h"
#include "model/rail_objects_trace.h"
#include "model/rail_objects_types.h"
