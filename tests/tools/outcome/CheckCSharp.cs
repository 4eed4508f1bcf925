// The C# copy of the outcome rule over cases.txt: CheckCSharp.exe CASES.
using System;
using System.IO;
using System.Text;
using MivoraOutcome;

static class CheckCSharp
{
    static int Main(string[] args)
    {
        int failures = 0;
        foreach (string line in File.ReadAllLines(args[0], new UTF8Encoding(false)))
        {
            if (line.StartsWith("#")) continue;
            string[] fields = line.Split('\t');
            OutcomeClass expected = (OutcomeClass)Enum.Parse(typeof(OutcomeClass), fields[0].Replace("_", ""), true);
            string text = fields[2].Replace("\\r", "\r").Replace("\\n", "\n");
            OutcomeClass got = Outcome.Of(int.Parse(fields[1]), text);
            if (got != expected)
            {
                Console.WriteLine("{0} (result {1}): {2}, expected {3}", fields[2], fields[1], got, expected);
                failures++;
            }
        }
        return failures == 0 ? 0 : 1;
    }
}
