#pragma once
// The matrix record: a TarvoniMatrixZVK object's instance data is the
// engine's six-double matrix itself, so wrappers hand the engine a pointer
// into the host object instead of a copy.

#include "host/host_types.h"
#include "tarvoni/api/pdf_operation_types.h"

// The six doubles inside a matrix object, read and written in place; null
// for nil.
Tarvoni::TPDFMatrix* HostMatrixRecord(HostObject matrix);
// A new matrix object holding a copy of an engine matrix; null when the host
// makes no object or the record is null.
HostObject MatrixToHost(const Tarvoni::TPDFMatrix* matrix);
// Maps (x, y) in place through a matrix: (x a + y c + e, x b + y d + f).
void TransformPoint(const Tarvoni::TPDFMatrix& matrix, double& x, double& y);
// The product that applies first, then second.
Tarvoni::TPDFMatrix MultiplyMatrices(const Tarvoni::TPDFMatrix& first,
                                     const Tarvoni::TPDFMatrix& second);
