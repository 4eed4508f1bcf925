program SendSMSExample;

{ SendSMSExample NUMBER MESSAGE: sends one SMS through Mivora.dll and prints the
  outcome. Exit code 0 when sent, 1 when not, 2 on a usage error. }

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
begin
  if ParamCount <> 2 then
  begin
    WriteLn('usage: SendSMSExample NUMBER MESSAGE');
    Halt(2);
  end;
  Number := MakeHostText(Argument(1));
  Message := MakeHostText(Argument(2));
  Retorno := nil; { never a UnicodeString: the text belongs to the library }
  try
    SendResult := SendSMS(Number, Message, Retorno);
    OutcomeText := HostTextToString(Retorno); { a copy; Retorno itself is never freed }
    ReleaseOutcome(Retorno); { given back: in a loop, memory stays flat }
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
