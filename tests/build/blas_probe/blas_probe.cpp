// One BLAS call, so that the probe needs the library it is linked with.
extern "C" void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);

int main() {
  const int n = 1;
  const int inc = 1;
  const double x = 2.0;
  double y = 0.0;
  dcopy_(&n, &x, &inc, &y, &inc);
  return y == 2.0 ? 0 : 1;
}
