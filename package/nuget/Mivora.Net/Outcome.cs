namespace Mivora
{
    // What one send gave: whether the gateway accepted the message, the library's
    // outcome text (the message id, or the reason in Portuguese) and its class.
    public sealed class Outcome
    {
        internal Outcome(int result, string text)
        {
            Accepted = result == 1;
            Text = text;
            Class = OutcomeRule.Of(result, text);
        }

        public bool Accepted { get; private set; }
        public string Text { get; private set; }
        public OutcomeClass Class { get; private set; }

        public override string ToString() { return Text; }
    }
}
