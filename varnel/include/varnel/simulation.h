// Simulation data conversion: the release steps V14 to QJ2 of simulation data that
// the version ladder runs. Each works on the host's current work part, takes no
// argument, returns nothing and tests no version of its own.
#pragma once

void SFEM_convert_v14();
void SFEM_convert_v15();
void SFEM_convert_v16();
void SFEM_convert_v17();
void SFEM_convert_material();
void SFEM_convert_v18();
void SFEM_convert_v19();
void SFEM_convert_material_qj2();
void SFEM_convert_qj2();
