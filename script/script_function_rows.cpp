/*
 * Fills one caller-owned descriptor per row and registers it under the row's name, stopping at the
 * first refusal without undoing the rows registered before it.
 */
#include "script/script_function_rows.h"

bool script_function_rows_register(const script_function_row* rows, int count,
                                   script_function_descriptor* descriptors) {
  for (int i = 0; i < count; ++i) {
    const script_function_row& row = rows[i];
    script_function_descriptor& d = descriptors[i];
    d = {row.run, row.return_kind, {}, row.help, row.category};
    if (!script_atom_signature_set(&d.signature, row.count, row.types) || !script_register_function(row.name, &d))
      return false;
  }
  return true;
}
