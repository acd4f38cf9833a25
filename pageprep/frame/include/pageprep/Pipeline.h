// The fixed module pipeline: nineteen module entries run in one order, each
// first on the front and, for a two-sided sheet, straight away on the back.
// Modules never call one another; they talk only through the attribute
// store. The first negative result stops the pipeline and becomes its
// result. This file also holds the table that turns an algorithm's
// negative result into the module result code that callers finally see.
#pragma once

#include <cstddef>
#include <cstdint>

// A module entry: takes the job bag (with "front_current_bag.Bool" naming
// the side to work on) and returns 0 or a negative module result code.
using module_entry_fn = int32_t (*)(int32_t bag);

struct module_entry {
  const char* name;
  module_entry_fn entry;
};

// The nineteen modules in pipeline order.
inline constexpr size_t kPipelineModuleCount = 19;
const module_entry* pipeline_modules();

int32_t run_pipeline(int32_t two_sided);
// The same rule over any table of entries (tests pass their own).
int32_t run_module_table(const module_entry* modules, size_t count, int32_t two_sided);

// Writes "front_current_bag.Bool" = front into the bag.
int32_t set_current_side(int32_t bag, int32_t front);

// The module result code for an algorithm result (0 stays 0).
int32_t map_module_error(int32_t code);
