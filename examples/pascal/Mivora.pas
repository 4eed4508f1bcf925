unit Mivora;

{ Import unit for Mivora.dll: one function, SendSMS, exported by name and at
  ordinal 1 with the stdcall convention (32-bit; 64-bit Windows has only one).
  Works with Delphi 2009 or later and with Free Pascal, for Win32 and Win64; on
  Linux it binds libMivora.so, the library's native build.

  Host strings. Every text crossing the boundary is a pointer to the first UTF-16
  code unit of a counted, reference-counted string; twelve bytes precede it:

    offset -12  Word     code page     (1200 for UTF-16)
    offset -10  Word     element size  (2; 1 for 8-bit text in that code page)
    offset  -8  LongInt  reference count (-1 constant, 1 or more holders)
    offset  -4  LongInt  length in elements, without the terminating #0

  This is exactly the memory of a Delphi UnicodeString on 32-bit Windows (and of
  a Free Pascal UnicodeString on i386), so there a string variable can be passed
  as it is:

      SendResult := SendSMS(PWideChar(Pointer(Number)), PWideChar(Pointer(OutcomeText)), Retorno);

  Cast through Pointer: an empty string then becomes nil, which the library
  reads as the empty text, whereas PWideChar('') points at a static #0 that has
  no header. The library holds a reference to each input during the call, gives
  it back before it returns, and never changes or frees it.

  64-bit Windows. Load the 64-bit Mivora.dll (a process loads only a DLL of its
  own bitness); there is one calling convention, and the library reads the same
  twelve bytes before the text. A 64-bit Delphi UnicodeString has four bytes of
  padding in front of them (a 16-byte header) and can still be passed as it is;
  the library's outcome texts have that same 16-byte header. A 64-bit Free
  Pascal string cannot: its header is 24 bytes, with a 64-bit count and length.
  There, and on any other target, build the texts with MakeHostText, which makes
  the exact layout anywhere.

  Retorno. Declare it as PWideChar and set it to nil before the call, never as
  UnicodeString: the outcome text lives in the library's own heap, and a
  UnicodeString variable would make the host's memory manager free it when the
  variable goes out of scope. Copy it (HostTextToString, or simply assign it to
  a UnicodeString, which copies up to the #0) and never free it. Give it back
  in one of two ways: pass the same variable to the next call, or call
  ReleaseOutcome(Retorno) once it is copied (an atomic decrement of its count;
  the library frees it on a later call or when it is unloaded). Copy it before
  unloading the library, and never use one Retorno from two threads at once.
  Unloading (FreeLibrary) frees every outcome text: set Retorno := nil right
  after it, or the next call after a new load reads freed memory, which the
  library cannot tell from a live text (a wrong outcome, or a crash).

  Mivora.ini is read from the host's current working directory. }

{$IFDEF FPC}
  {$MODE DELPHI}
{$ELSE}
  {$POINTERMATH ON} { PByte arithmetic in the helpers }
{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  MivoraLibrary = 'Mivora.dll';
{$ELSE}
  MivoraLibrary = 'Mivora'; { libMivora.so }
{$ENDIF}

{ 1: the gateway accepted the message and Retorno holds its message id.
  0: not sent; Retorno says why, in Portuguese. By ordinal, the same
  declaration ends in "external MivoraLibrary index 1". }
function SendSMS(Number, Message: PWideChar; var Retorno: PWideChar): LongInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF}
  external MivoraLibrary name 'SendSMS';

type
  PHostTextHeader = ^THostTextHeader;
  THostTextHeader = packed record
    CodePage: Word;
    ElementSize: Word;
    RefCount: LongInt;
    Length: LongInt;
  end;

{ A host string of S in the host's heap, with the count 1; nil for ''.
  Release it with FreeHostText after the call. }
function MakeHostText(const S: UnicodeString): PWideChar;
procedure FreeHostText(P: PWideChar);

{ A copy of any host string, Retorno included; '' for nil. }
function HostTextToString(P: PWideChar): UnicodeString;

{ Gives up the outcome in Retorno once it is copied: its reference count is
  decremented atomically (a constant is left alone) and Retorno becomes nil. }
procedure ReleaseOutcome(var Retorno: PWideChar);

const
  { What a host may do after a call, as MivoraOutcomeOf tells it. }
  MivoraAccepted = 1;  { result 1: the gateway took the message }
  MivoraNotSent = 2;   { nothing of the request left, or the gateway refused it:
                         sending again is safe }
  MivoraMaybeSent = 3; { the request may have reached the gateway: check before
                         sending again }

{ The class of an outcome: SendResult and Retorno as SendSMS left them (or a
  copy of the text). Retry automatically only MivoraNotSent. The rule is the one
  of mivora_outcome_of in mivora.h; a text it has no row for is MivoraMaybeSent. }
function MivoraOutcomeOf(SendResult: LongInt; Retorno: PWideChar): Integer;

implementation

{$IFNDEF FPC}
uses
  Windows; { InterlockedDecrement }
{$ENDIF}

function HeaderOf(P: PWideChar): PHostTextHeader;
begin
  Result := PHostTextHeader(PByte(P) - SizeOf(THostTextHeader));
end;

function MakeHostText(const S: UnicodeString): PWideChar;
var
  Block: PByte;
  Header: PHostTextHeader;
  Units: Integer;
begin
  Result := nil;
  Units := Length(S);
  if Units = 0 then
    Exit;
  GetMem(Block, SizeOf(THostTextHeader) + (Units + 1) * SizeOf(WideChar));
  Header := PHostTextHeader(Block);
  Header^.CodePage := 1200;
  Header^.ElementSize := SizeOf(WideChar);
  Header^.RefCount := 1;
  Header^.Length := Units;
  Result := PWideChar(Block + SizeOf(THostTextHeader));
  Move(S[1], Result^, Units * SizeOf(WideChar));
  Result[Units] := #0;
end;

procedure FreeHostText(P: PWideChar);
begin
  if P <> nil then
    FreeMem(HeaderOf(P));
end;

function HostTextToString(P: PWideChar): UnicodeString;
var
  Header: PHostTextHeader;
  I: Integer;
begin
  Result := '';
  if P = nil then
    Exit;
  Header := HeaderOf(P);
  if Header^.ElementSize = SizeOf(WideChar) then
  begin
    SetLength(Result, Header^.Length);
    if Header^.Length > 0 then
      Move(P^, Result[1], Header^.Length * SizeOf(WideChar));
  end
  else
  begin
    { 8-bit text: only the library's inputs can be such; shown byte by byte }
    SetLength(Result, Header^.Length);
    for I := 1 to Header^.Length do
      Result[I] := WideChar(PByte(P)[I - 1]);
  end;
end;

type
  { A row of the rule: Match 0 the whole text, 1 and 2 its start. Text is ASCII,
    any other code unit written as \XXXX (hex), so that no compiler's code page
    changes it. }
  TOutcomeRule = record
    Outcome: Integer;
    Match: Integer;
    Text: ShortString;
  end;

{ BEGIN generated by tools/gen_outcome_classes.py from tools/outcome_classes.txt; do not edit }
const
  OutcomeRules: array[0..81] of TOutcomeRule = (
    (Outcome: MivoraNotSent; Match: 0; Text: 'N\00FAmero do celular inv\00E1lido.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Mensagem extensa. M\00E1ximo de 160 caracteres.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Arquivo Mivora.ini n\00E3o existe.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Erro no Mivora.ini. Par\00E2metros inv\00E1lidos.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Tipo de arquivo INI inv\00E1lido.'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'Erro no Mivora.ini. Valor inv\00E1lido em [CONEXAO] '),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Formato de n\00FAmero m\00F3vel de destinat\00E1rio inv\00E1lido.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Texto da mensagem est\00E1 vazio.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'N\00FAmero m\00F3vel inv\00E1lido ou n\00E3o suportado pelo sistema.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Sistema indispon\00EDvel tente novamente mais tarde.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Cr\00E9dito insuficiente para realizar o envio.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Usu\00E1rio ou senha inv\00E1lidos.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'Data ou hora de agendamento inv\00E1lidos.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'Erro inesperado'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'regSMS.Mivora: Connect timed out.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Read timed out.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Connection Closed Gracefully.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Max line length exceeded.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Max header count exceeded.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Max header size exceeded.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Max body size exceeded.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Invalid chunk size.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Invalid chunk data.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: Conflicting Content-Length.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'regSMS.Mivora: TLS: the server answered in plain HTTP.'),
    (Outcome: MivoraNotSent; Match: 0; Text: 'regSMS.Mivora: TLS: the server closed the connection during the handshake.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: certificate issuer not trusted.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: certificate expired or not yet valid.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: certificate does not match the host name.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: certificate not accepted.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: handshake failed.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: invalid data from the server.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: the connection was cut before the reply ended.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: the request could not be encrypted.'),
    (Outcome: MivoraMaybeSent; Match: 0; Text: 'regSMS.Mivora: TLS: not available on this system.'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 11001\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 11002\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 11003\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 11004\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10061\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10091\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10092\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10024\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10036\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10037\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10039\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10041\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10043\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10044\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10046\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10047\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10048\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10049\000D\000A'),
    (Outcome: MivoraNotSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10056\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10004\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10009\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10013\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10014\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10022\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10035\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10038\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10040\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10042\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10045\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10050\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10051\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10052\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10053\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10054\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10055\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10057\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10058\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10059\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10060\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10062\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10063\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10064\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10065\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 1; Text: 'regSMS.Mivora: Socket Error # 10093\000D\000A'),
    (Outcome: MivoraMaybeSent; Match: 2; Text: 'regSMS.Mivora: Socket Error # '),
    (Outcome: MivoraMaybeSent; Match: 2; Text: 'regSMS.Mivora: '),
    (Outcome: MivoraMaybeSent; Match: 2; Text: 'Mivora.dll erro: ')
  );
{ END generated }

function HexValue(C: AnsiChar): Integer;
begin
  if C <= '9' then
    Result := Ord(C) - Ord('0')
  else
    Result := Ord(C) - Ord('A') + 10;
end;

{ Whether Text starts with the rule's text (Whole: is exactly it). }
function RuleMatches(const Rule: ShortString; Text: PWideChar; Whole: Boolean): Boolean;
var
  At, Position: Integer;
  Expected: Word;
begin
  Result := False;
  At := 1;
  Position := 0;
  while At <= Length(Rule) do
  begin
    if Rule[At] = '\' then
    begin
      Expected := HexValue(Rule[At + 1]) shl 12 or HexValue(Rule[At + 2]) shl 8 or
        HexValue(Rule[At + 3]) shl 4 or HexValue(Rule[At + 4]);
      Inc(At, 5);
    end
    else
    begin
      Expected := Ord(Rule[At]);
      Inc(At);
    end;
    if Ord(Text[Position]) <> Expected then
      Exit; { a #0 ends the text here }
    Inc(Position);
  end;
  Result := not Whole or (Text[Position] = #0);
end;

function MivoraOutcomeOf(SendResult: LongInt; Retorno: PWideChar): Integer;
var
  I: Integer;
begin
  Result := MivoraAccepted;
  if SendResult = 1 then
    Exit;
  Result := MivoraMaybeSent;
  if Retorno = nil then
    Exit;
  for I := Low(OutcomeRules) to High(OutcomeRules) do
    if RuleMatches(OutcomeRules[I].Text, Retorno, OutcomeRules[I].Match = 0) then
    begin
      Result := OutcomeRules[I].Outcome;
      Exit;
    end;
end;

procedure ReleaseOutcome(var Retorno: PWideChar);
var
  Header: PHostTextHeader;
begin
  if Retorno = nil then
    Exit;
  Header := HeaderOf(Retorno);
  if Header^.RefCount >= 1 then
{$IFDEF FPC}
    InterLockedDecrement(Header^.RefCount);
{$ELSE}
    InterlockedDecrement(PInteger(@Header^.RefCount)^);
{$ENDIF}
  Retorno := nil;
end;

end.
