namespace Mivora
{
    // Which of three things an outcome tells the program: the gateway accepted the
    // message, nothing was sent (sending again is safe), or the SMS may have been sent
    // (the request may have reached the gateway: check before sending it again).
    public enum OutcomeClass
    {
        Accepted = 1,
        NotSent = 2,
        MaybeSent = 3,
    }

    // What one send gave: whether the gateway accepted the message, the library's
    // outcome text (the message id, or the reason in Portuguese) and its class, by the
    // one outcome rule (examples/csharp/OutcomeClass.cs, compiled into this assembly,
    // whose values these are).
    public sealed class Outcome
    {
        internal Outcome(int result, string text)
        {
            Accepted = result == 1;
            Text = text;
            Class = (OutcomeClass)(int)MivoraOutcome.Outcome.Of(result, text);
        }

        public bool Accepted { get; private set; }
        public string Text { get; private set; }
        public OutcomeClass Class { get; private set; }

        public override string ToString() { return Text; }
    }
}
