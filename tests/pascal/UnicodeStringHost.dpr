program UnicodeStringHost;

{ A 32-bit Free Pascal host that passes its own strings to Mivora.dll as they are
  (an i386 UnicodeString or AnsiString has the library's 12-byte header), through
  both imports, against a gateway simulator on the port the DLL is built for, and
  checks after every call the result, the outcome text, and the reference counts
  of what it passed and got back. Exit code 0 when every check holds. }

{$MODE DELPHI}
{$CODEPAGE UTF8}
{$APPTYPE CONSOLE}

uses
  Mivora;

function SendSMSByIndex(Number, Message: PWideChar; var Retorno: PWideChar): LongInt; stdcall;
  external MivoraLibrary index 1;

type
  TSend = function(Number, Message: PWideChar; var Retorno: PWideChar): LongInt; stdcall;

const
  ConstantNumber: UnicodeString = '1199998888';
  ConstantRetorno: UnicodeString = 'antes da chamada';
  InvalidNumber = 'Número do celular inválido.';
  EmptyText = 'Texto da mensagem está vazio.';

var
  Checks, Failures: Integer;
  NextId: Integer = 100001; { the simulator numbers the messages it accepts }

{ Non-ASCII characters as #code, so a failure reads the same on any console. }
function Shown(const S: UnicodeString): AnsiString;
var
  I: Integer;
  Code: ShortString;
begin
  Result := '';
  for I := 1 to Length(S) do
    if (Ord(S[I]) >= 32) and (Ord(S[I]) < 127) then
      Result := Result + AnsiChar(Ord(S[I]))
    else
    begin
      Str(Ord(S[I]), Code);
      Result := Result + '#' + Code;
    end;
end;

procedure Check(Condition: Boolean; const What: AnsiString);
begin
  Inc(Checks);
  if not Condition then
  begin
    Inc(Failures);
    WriteLn('FAIL ', What);
  end;
end;

function HeaderOf(P: Pointer): PHostTextHeader;
begin
  Result := PHostTextHeader(PByte(P) - SizeOf(THostTextHeader));
end;

function CountOf(P: Pointer): LongInt;
begin
  Result := HeaderOf(P)^.RefCount;
end;

function IdText(Id: Integer): UnicodeString;
var
  Digits: ShortString;
begin
  Str(Id, Digits);
  Result := UnicodeString(Digits);
end;

{ A reference count, or 0 for nil (the empty text). }
function CountOrZero(P: Pointer): LongInt;
begin
  if P = nil then
    Result := 0
  else
    Result := CountOf(P);
end;

{ One call and the checks on what comes back: the result, the text (WantText ''
  means the next message id), Retorno's count, and the inputs' counts as before. }
procedure Expect(const Name: AnsiString; Send: TSend; Number, Message: Pointer; var Retorno: PWideChar;
  WantResult: LongInt; WantText: UnicodeString);
var
  SendResult, NumberCount, MessageCount: LongInt;
  OutcomeText: UnicodeString;
begin
  if WantText = '' then
  begin
    WantText := IdText(NextId);
    Inc(NextId);
  end;
  NumberCount := CountOrZero(Number);
  MessageCount := CountOrZero(Message);
  SendResult := Send(Number, Message, Retorno);
  OutcomeText := HostTextToString(Retorno);
  Check(SendResult = WantResult, Name + ': result');
  Check((CountOrZero(Number) = NumberCount) and (CountOrZero(Message) = MessageCount),
    Name + ': the inputs'' counts are given back');
  Check(OutcomeText = WantText, Name + ': text "' + Shown(OutcomeText) + '", expected "' + Shown(WantText) + '"');
  Check((Retorno <> nil) and (CountOf(Retorno) = 1), Name + ': Retorno holds its text with the count 1');
  if Retorno <> nil then
  begin
    Check((HeaderOf(Retorno)^.CodePage = 1200) and (HeaderOf(Retorno)^.ElementSize = 2),
      Name + ': Retorno is UTF-16');
    Check(Retorno[HeaderOf(Retorno)^.Length] = #0, Name + ': Retorno ends in #0');
  end;
end;

procedure UnicodeStrings;
var
  Number, Other, Message: UnicodeString;
  Retorno, ConstantText: PWideChar;
begin
  Number := '1199998888';
  UniqueString(Number);
  Message := 'Olá do Free Pascal';
  UniqueString(Message);
  Check(CountOf(Pointer(Number)) = 1, 'a fresh UnicodeString has the count 1');
  Retorno := nil;
  Expect('count 1, by name', SendSMS, Pointer(Number), Pointer(Message), Retorno, 1, '');
  Check((Number = '1199998888') and (Message = 'Olá do Free Pascal'), 'inputs unchanged');

  Other := Number;
  Check(CountOf(Pointer(Number)) = 2, 'a shared UnicodeString has the count 2');
  Expect('count 2, by index 1', SendSMSByIndex, Pointer(Other), Pointer(Message), Retorno, 1, '');

  Check(CountOf(Pointer(ConstantNumber)) = -1, 'a constant UnicodeString has the count -1');
  Expect('count -1', SendSMS, Pointer(ConstantNumber), Pointer(Message), Retorno, 1, '');
  Check(ConstantNumber = '1199998888', 'the constant is unchanged');

  ConstantText := PWideChar(Pointer(ConstantRetorno));
  Retorno := ConstantText;
  Expect('Retorno holding a constant', SendSMSByIndex, Pointer(Number), Pointer(Message), Retorno, 1, '');
  Check(Retorno <> ConstantText, 'the constant is replaced');
  Check((CountOf(ConstantText) = -1) and (ConstantRetorno = 'antes da chamada'), 'the constant is untouched');

  Expect('empty message (nil)', SendSMS, Pointer(Number), nil, Retorno, 0, EmptyText);
  Expect('nine digits', SendSMS, Pointer(UnicodeString('119999888')), Pointer(Message), Retorno, 0,
    InvalidNumber);
end;

procedure EightBitStrings;
var
  Number, Message: UnicodeString;
  Number8, Message8: UTF8String;
  NumberAnsi, MessageAnsi: AnsiString;
  Retorno: PWideChar;
begin
  { Converted at run time, as a program's own texts are (a converted literal would
    be a constant of the compiler's making). }
  Number := '1199998888';
  UniqueString(Number);
  Message := 'Olá em 8 bits';
  UniqueString(Message);
  Number8 := UTF8Encode(Number);
  Message8 := UTF8Encode(Message);
  Check((HeaderOf(Pointer(Message8))^.CodePage = 65001) and (HeaderOf(Pointer(Message8))^.ElementSize = 1),
    'a UTF8String has the code page 65001 and 1-byte elements');
  Retorno := nil;
  Expect('UTF8String', SendSMS, Pointer(Number8), Pointer(Message8), Retorno, 1, '');
  Check(Message8 = UTF8Encode(Message), 'UTF8String unchanged');
  Number8 := UTF8Encode(Copy(Number, 1, 9));
  Expect('UTF8String of nine digits', SendSMS, Pointer(Number8), Pointer(Message8), Retorno, 0, InvalidNumber);

  NumberAnsi := AnsiString(Number);
  MessageAnsi := AnsiString(Message);
  Check((HeaderOf(Pointer(MessageAnsi))^.CodePage = DefaultSystemCodePage) and
    (HeaderOf(Pointer(MessageAnsi))^.ElementSize = 1) and (CountOf(Pointer(MessageAnsi)) = 1),
    'an AnsiString has the system code page, 1-byte elements and the count 1');
  Expect('AnsiString', SendSMSByIndex, Pointer(NumberAnsi), Pointer(MessageAnsi), Retorno, 1, '');
  Check(UnicodeString(MessageAnsi) = Message, 'AnsiString unchanged');
end;

procedure RetornoPassedBack(Calls: Integer);
var
  Number, Message: UnicodeString;
  Retorno: PWideChar;
  I, Before: Integer;
  Send: TSend;
begin
  Number := '1199998888';
  UniqueString(Number);
  Message := 'Mensagem repetida';
  UniqueString(Message);
  Retorno := nil;
  Before := Failures;
  for I := 1 to Calls do
  begin
    if Odd(I) then Send := SendSMS else Send := SendSMSByIndex;
    Expect('call ' + Shown(IdText(I)), Send, Pointer(Number), Pointer(Message), Retorno, 1, '');
  end;
  WriteLn(Calls, ' calls passing Retorno back: ', Failures - Before, ' failed checks');
end;

begin
  UnicodeStrings;
  EightBitStrings;
  RetornoPassedBack(200);
  WriteLn('Free Pascal host: ', Checks, ' checks, ', Failures, ' failed');
  if Failures > 0 then
    Halt(1);
end.
