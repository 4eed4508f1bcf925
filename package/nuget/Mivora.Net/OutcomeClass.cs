// Which of three things an outcome tells the program: the gateway accepted the
// message, nothing was sent, or the request went out and no whole reply came back
// (a blind retry may deliver the message twice). The one place of this rule in the
// .NET assembly: the package README's outcome table says which texts are which.
namespace Mivora
{
    public enum OutcomeClass
    {
        Accepted,
        NotSent,
        MayHaveBeenSent,
    }

    static class OutcomeRule
    {
        // The texts given after the request went out and before a whole reply came.
        static readonly string[] MayHaveBeenSentTexts = {
            "regSMS.Mivora: Read timed out.",
            "regSMS.Mivora: TLS: the connection was cut before the reply ended.",
            "regSMS.Mivora: Connection Closed Gracefully.",
        };
        const string ResetByPeer = "regSMS.Mivora: Socket Error # 10054";

        public static OutcomeClass Of(int result, string text)
        {
            if (result == 1) return OutcomeClass.Accepted;
            foreach (string sentText in MayHaveBeenSentTexts)
                if (text == sentText) return OutcomeClass.MayHaveBeenSent;
            if (text.StartsWith(ResetByPeer, System.StringComparison.Ordinal)) return OutcomeClass.MayHaveBeenSent;
            return OutcomeClass.NotSent;
        }
    }
}
