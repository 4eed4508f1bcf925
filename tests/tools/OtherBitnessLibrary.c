/* A Mivora.dll of the other bitness than the test build's: what sendsms --check meets
   when the wrong one of the two DLLs lies beside it. It is never loaded. */
int SendSMS(void* number, void* message, void** retorno) {
  (void)number;
  (void)message;
  (void)retorno;
  return 0;
}
