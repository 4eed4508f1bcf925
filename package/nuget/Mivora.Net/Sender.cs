using System;
using System.Runtime.InteropServices;

namespace Mivora
{
    // Sends SMS through Mivora.dll. Safe on many threads at once: each call has its own
    // Retorno, copied into the outcome and given back before Send returns, so nothing
    // of the library's is kept between calls or left behind by a thread that ends.
    // A call blocks its thread until the exchange is over: keep it off the UI thread.
    public sealed class Sender
    {
        // Winapi: stdcall for the 32-bit DLL, the one convention elsewhere. Retorno is an
        // IntPtr, never a string: the text is the library's, not the marshaller's to free.
        [DllImport("Mivora", EntryPoint = "SendSMS", CallingConvention = CallingConvention.Winapi,
                   ExactSpelling = true)]
        static extern int SendSMS(IntPtr number, IntPtr message, ref IntPtr retorno);

        public Sender()
        {
            NativeLibrary.EnsureLoaded();
        }

        // number: the 10-character mobile number; message: at most 160 UTF-16 units.
        public Outcome Send(string number, string message)
        {
            if (number == null) throw new ArgumentNullException("number");
            if (message == null) throw new ArgumentNullException("message");
            IntPtr numberText, messageText;
            GCHandle numberBlock = HostText.Pin(number, out numberText);
            try
            {
                GCHandle messageBlock = HostText.Pin(message, out messageText);
                try
                {
                    IntPtr retorno = IntPtr.Zero;
                    int result = SendSMS(numberText, messageText, ref retorno);
                    string text = HostText.Copy(retorno);
                    HostText.Release(ref retorno);
                    return new Outcome(result, text);
                }
                finally
                {
                    messageBlock.Free();
                }
            }
            finally
            {
                numberBlock.Free();
            }
        }
    }
}
