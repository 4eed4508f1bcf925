program SendSMSExample;

{ SendSMSExample [--repeat N] NUMBER MESSAGE: sends one SMS through Mivora.dll and
  prints the outcome. Exit code 0 when sent, 1 when not, 2 on a usage error.
  --repeat sends N times, as a program sending in a loop does, and prints the last
  outcome; memory stays flat however many calls it makes. }

{$IFDEF FPC}
  {$MODE DELPHI}
{$ENDIF}
{$APPTYPE CONSOLE}

uses
  Mivora;

procedure PrintLine(const Text: UnicodeString);
{$IFNDEF MSWINDOWS}
var
  Bytes: UTF8String;
{$ENDIF}
begin
{$IFDEF MSWINDOWS}
  WriteLn(Text); { converted to the console's code page }
{$ELSE}
  Bytes := UTF8Encode(Text);
  WriteLn(PAnsiChar(Bytes)); { the bytes as they are: UTF-8 for the terminal }
{$ENDIF}
end;

function Argument(Index: Integer): UnicodeString;
begin
{$IFDEF MSWINDOWS}
  Result := UnicodeString(ParamStr(Index));
{$ELSE}
  Result := UTF8Decode(ParamStr(Index)); { command lines are UTF-8 there }
{$ENDIF}
end;

var
  Number, Message, Retorno: PWideChar;
  SendResult: LongInt;
  OutcomeText: UnicodeString;
  Times, Attempt, First, Code: Integer;
begin
  Times := 1;
  First := 1;
  if (ParamCount = 4) and (ParamStr(1) = '--repeat') then
  begin
    Val(ParamStr(2), Times, Code);
    if Code <> 0 then
      Times := 0;
    First := 3;
  end;
  if (ParamCount <> First + 1) or (Times < 1) then
  begin
    WriteLn('usage: SendSMSExample [--repeat N] NUMBER MESSAGE');
    Halt(2);
  end;
  Number := MakeHostText(Argument(First));
  Message := MakeHostText(Argument(First + 1));
  Retorno := nil; { never a UnicodeString: the text belongs to the library }
  SendResult := 0;
  try
    for Attempt := 1 to Times do
    begin
      SendResult := SendSMS(Number, Message, Retorno);
      OutcomeText := HostTextToString(Retorno); { a copy; Retorno itself is never freed }
      ReleaseOutcome(Retorno); { given back: in a loop, memory stays flat }
    end;
  finally
    FreeHostText(Number);
    FreeHostText(Message);
  end;
  PrintLine(OutcomeText);
  if SendResult = 1 then
    Halt(0)
  else
    Halt(1);
end.
