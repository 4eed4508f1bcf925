/* Stands in for Mivora.dll while Microsoft's linker makes the 32-bit import library
 * from Mivora.def (see there): the same stdcall function, never run. */
int __stdcall SendSMS(const void* number, const void* message, void** retorno) {
  (void)number;
  (void)message;
  (void)retorno;
  return 0;
}
