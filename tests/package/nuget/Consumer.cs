// A program as a NuGet user writes it, compiled against the installed Mivora.Net.dll:
//   Consumer MESSAGE NUMBER...   one send per number, one line per outcome
//   Consumer --threads T N NUMBER MESSAGE   one Sender, T threads sending N times each
// Prints what the typed outcome says; exit 0 when the program ran.
using System;
using System.IO;
using System.Text;
using System.Threading;

static class Consumer
{
    static void Print(string line)
    {
        byte[] bytes = new UTF8Encoding(false).GetBytes(line + "\n");
        using (Stream stdout = Console.OpenStandardOutput()) stdout.Write(bytes, 0, bytes.Length);
    }

    static int Main(string[] args)
    {
        var sender = new Mivora.Sender();
        if (args.Length == 5 && args[0] == "--threads")
        {
            int threads = int.Parse(args[1]), times = int.Parse(args[2]);
            int accepted = 0;
            var workers = new Thread[threads];
            for (int t = 0; t < threads; t++)
            {
                workers[t] = new Thread(() => {
                    for (int i = 0; i < times; i++)
                        if (sender.Send(args[3], args[4]).Accepted) Interlocked.Increment(ref accepted);
                });
                workers[t].Start();
            }
            foreach (Thread worker in workers) worker.Join();
            Print(threads * times + " sends on " + threads + " threads: " + accepted + " accepted");
            return 0;
        }
        for (int i = 1; i < args.Length; i++)
        {
            Mivora.Outcome outcome = sender.Send(args[i], args[0]);
            Print(args[i] + ": Accepted=" + outcome.Accepted + " Class=" + outcome.Class + " Text=" + outcome.Text);
        }
        return 0;
    }
}
