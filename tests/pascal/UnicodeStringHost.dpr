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

function SendSMSByIndex(Numero, Mensagem: PWideChar; var Retorno: PWideChar): LongInt; stdcall;
  external MivoraLibrary index 1;

type
  TSend = function(Numero, Mensagem: PWideChar; var Retorno: PWideChar): LongInt; stdcall;

const
  NumeroConstante: UnicodeString = '1199998888';
  RetornoConstante: UnicodeString = 'antes da chamada';
  NumeroInvalido = 'Número do celular inválido.';
  TextoVazio = 'Texto da mensagem está vazio.';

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
procedure Expect(const Name: AnsiString; Send: TSend; Numero, Mensagem: Pointer; var Retorno: PWideChar;
  WantResult: LongInt; WantText: UnicodeString);
var
  Resultado, NumeroCount, MensagemCount: LongInt;
  Texto: UnicodeString;
begin
  if WantText = '' then
  begin
    WantText := IdText(NextId);
    Inc(NextId);
  end;
  NumeroCount := CountOrZero(Numero);
  MensagemCount := CountOrZero(Mensagem);
  Resultado := Send(Numero, Mensagem, Retorno);
  Texto := HostTextToString(Retorno);
  Check(Resultado = WantResult, Name + ': result');
  Check((CountOrZero(Numero) = NumeroCount) and (CountOrZero(Mensagem) = MensagemCount),
    Name + ': the inputs'' counts are given back');
  Check(Texto = WantText, Name + ': text "' + Shown(Texto) + '", expected "' + Shown(WantText) + '"');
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
  Numero, Outro, Mensagem: UnicodeString;
  Retorno, Constante: PWideChar;
begin
  Numero := '1199998888';
  UniqueString(Numero);
  Mensagem := 'Olá do Free Pascal';
  UniqueString(Mensagem);
  Check(CountOf(Pointer(Numero)) = 1, 'a fresh UnicodeString has the count 1');
  Retorno := nil;
  Expect('count 1, by name', SendSMS, Pointer(Numero), Pointer(Mensagem), Retorno, 1, '');
  Check((Numero = '1199998888') and (Mensagem = 'Olá do Free Pascal'), 'inputs unchanged');

  Outro := Numero;
  Check(CountOf(Pointer(Numero)) = 2, 'a shared UnicodeString has the count 2');
  Expect('count 2, by index 1', SendSMSByIndex, Pointer(Outro), Pointer(Mensagem), Retorno, 1, '');

  Check(CountOf(Pointer(NumeroConstante)) = -1, 'a constant UnicodeString has the count -1');
  Expect('count -1', SendSMS, Pointer(NumeroConstante), Pointer(Mensagem), Retorno, 1, '');
  Check(NumeroConstante = '1199998888', 'the constant is unchanged');

  Constante := PWideChar(Pointer(RetornoConstante));
  Retorno := Constante;
  Expect('Retorno holding a constant', SendSMSByIndex, Pointer(Numero), Pointer(Mensagem), Retorno, 1, '');
  Check(Retorno <> Constante, 'the constant is replaced');
  Check((CountOf(Constante) = -1) and (RetornoConstante = 'antes da chamada'), 'the constant is untouched');

  Expect('empty message (nil)', SendSMS, Pointer(Numero), nil, Retorno, 0, TextoVazio);
  Expect('nine digits', SendSMS, Pointer(UnicodeString('119999888')), Pointer(Mensagem), Retorno, 0,
    NumeroInvalido);
end;

procedure EightBitStrings;
var
  Numero, Mensagem: UnicodeString;
  Numero8, Mensagem8: UTF8String;
  NumeroAnsi, MensagemAnsi: AnsiString;
  Retorno: PWideChar;
begin
  { Converted at run time, as a program's own texts are (a converted literal would
    be a constant of the compiler's making). }
  Numero := '1199998888';
  UniqueString(Numero);
  Mensagem := 'Olá em 8 bits';
  UniqueString(Mensagem);
  Numero8 := UTF8Encode(Numero);
  Mensagem8 := UTF8Encode(Mensagem);
  Check((HeaderOf(Pointer(Mensagem8))^.CodePage = 65001) and (HeaderOf(Pointer(Mensagem8))^.ElementSize = 1),
    'a UTF8String has the code page 65001 and 1-byte elements');
  Retorno := nil;
  Expect('UTF8String', SendSMS, Pointer(Numero8), Pointer(Mensagem8), Retorno, 1, '');
  Check(Mensagem8 = UTF8Encode(Mensagem), 'UTF8String unchanged');
  Numero8 := UTF8Encode(Copy(Numero, 1, 9));
  Expect('UTF8String of nine digits', SendSMS, Pointer(Numero8), Pointer(Mensagem8), Retorno, 0, NumeroInvalido);

  NumeroAnsi := AnsiString(Numero);
  MensagemAnsi := AnsiString(Mensagem);
  Check((HeaderOf(Pointer(MensagemAnsi))^.CodePage = DefaultSystemCodePage) and
    (HeaderOf(Pointer(MensagemAnsi))^.ElementSize = 1) and (CountOf(Pointer(MensagemAnsi)) = 1),
    'an AnsiString has the system code page, 1-byte elements and the count 1');
  Expect('AnsiString', SendSMSByIndex, Pointer(NumeroAnsi), Pointer(MensagemAnsi), Retorno, 1, '');
  Check(UnicodeString(MensagemAnsi) = Mensagem, 'AnsiString unchanged');
end;

procedure RetornoPassedBack(Calls: Integer);
var
  Numero, Mensagem: UnicodeString;
  Retorno: PWideChar;
  I, Before: Integer;
  Send: TSend;
begin
  Numero := '1199998888';
  UniqueString(Numero);
  Mensagem := 'Mensagem repetida';
  UniqueString(Mensagem);
  Retorno := nil;
  Before := Failures;
  for I := 1 to Calls do
  begin
    if Odd(I) then Send := SendSMS else Send := SendSMSByIndex;
    Expect('call ' + Shown(IdText(I)), Send, Pointer(Numero), Pointer(Mensagem), Retorno, 1, '');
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
