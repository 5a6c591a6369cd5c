// Chooses c when the command line does not: a random parameter inside the
// connectedness locus, close to its boundary.
#pragma once

// Leaves in Draw.ParamRe/ParamIm a c that passes IsBounded and lies within 1/128
// of the first sampled segment's length of one that fails. The generator must
// have been seeded.
void FindParameter();
